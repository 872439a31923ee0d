// Answers the modal boxes and file dialogs that code under test shows, and records them.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ModalBoxes {
public:
    struct Box {
        std::string caption;
        std::string text;
    };

    // Starts watching; boxes are answered with their default button unless AnswerWith
    // names another (IDOK, IDCANCEL, IDYES, IDNO ... of Dialogs.h).
    ModalBoxes();
    ~ModalBoxes();
    ModalBoxes(const ModalBoxes&) = delete;
    ModalBoxes& operator=(const ModalBoxes&) = delete;

    const std::vector<Box>& Boxes() const;
    size_t Count() const { return Boxes().size(); }
    void AnswerWith(int id);

    // The next file dialog accepts this path; a file dialog with nothing queued is cancelled.
    void QueueFile(const std::string& path);
    int FileDialogsSeen() const;

    // Runs the event loop until n boxes were seen or the time is up; true when seen.
    bool WaitFor(size_t n, int timeoutMs = 5000);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
