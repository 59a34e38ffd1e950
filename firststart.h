#pragma once

class Prompter;
class TGlobal;

// The user's data folder of an installed program (ProgramPaths): makes the
// folder, copies the bill templates there so that the designer can change them
// (a template the user already has is never replaced), and, when there is no
// database yet, makes new books as quvo-newdb does and says so once with the
// first login, then asks for the company details printed on the bills (which
// can be skipped: new books then print none). An existing database is never touched. A program whose data
// lives beside it is left as it is.
void prepareUserDataFolder(TGlobal &global, Prompter &prompter);
