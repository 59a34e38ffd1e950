#pragma once

class QApplication;

// Builds the settings, the data module and every page, logs in, and runs the
// program until the main window closes. Returns the program's exit code.
int runQuvo(QApplication &app);
