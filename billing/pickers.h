#pragma once

#include "pickerdialog.h"

class Prompter;
class TDemoDM;

// The members of the picker family. Each opens on the query its caller has
// already run; `pick` returns the chosen row of that query, or -1.
namespace Pickers {

PickerDialog::Spec party(TDemoDM &dm, bool outbound);
PickerDialog::Spec product(TDemoDM &dm, Prompter &prompter);
PickerDialog::Spec stock(TDemoDM &dm);
PickerDialog::Spec maker(TDemoDM &dm);
PickerDialog::Spec summary(TDemoDM &dm);

int pick(NamedQuery &query, PickerDialog::Spec spec, QWidget *parent);

} // namespace Pickers
