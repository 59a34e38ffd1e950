#include "prompter.h"

namespace {
Prompter *g_prompter = nullptr;
} // namespace

Prompter *Prompter::installed()
{
    return g_prompter;
}

void Prompter::setInstance(Prompter *prompter)
{
    g_prompter = prompter;
}

bool Prompter::askTitled(const QString &, const QString &text, DefaultButton defaultButton)
{
    return question(text, defaultButton);
}
