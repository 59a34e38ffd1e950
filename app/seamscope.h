#pragma once

// Puts a replacement in place of a program-wide seam (Prompter, ModalRunner,
// FileDialogs, DesktopLauncher) for one scope and restores the previous one when
// the scope ends, also when a test check returns early.
template <typename Seam>
class SeamScope {
public:
    explicit SeamScope(Seam *replacement)
        : m_previous(Seam::installed())
    {
        Seam::setInstance(replacement);
    }
    ~SeamScope() { Seam::setInstance(m_previous); }
    SeamScope(const SeamScope &) = delete;
    SeamScope &operator=(const SeamScope &) = delete;

private:
    Seam *m_previous;
};
