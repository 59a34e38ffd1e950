#pragma once

#include "pickerdialog.h"

class Prompter;
class TDemoDM;

// The members of the picker family. Each opens on the query its caller has
// already run; `pick` returns the chosen row of that query, or -1.
namespace Pickers {

PickerDialog::Setup party(TDemoDM &dm, Prompter &prompter, bool outbound);
PickerDialog::Setup product(TDemoDM &dm, Prompter &prompter);
PickerDialog::Setup stock(TDemoDM &dm, Prompter &prompter);
PickerDialog::Setup maker(TDemoDM &dm, Prompter &prompter);
PickerDialog::Setup summary(TDemoDM &dm, Prompter &prompter);

int pick(NamedQuery &query, PickerDialog::Setup setup, QWidget *parent);

} // namespace Pickers
