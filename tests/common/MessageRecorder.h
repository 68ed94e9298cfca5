// Records the messages shown while it lives and answers each with a fixed button.
#pragma once

#include "platform/LxMessageBox.h"

#include <vector>

class MessageRecorder {
public:
    // The handler captures `this`, hence no copying. `messages` is declared before `m_previous`,
    // so it is already constructed when the handler is installed.
    explicit MessageRecorder(int answer = IDOK)
        : m_previous(LxMessageBox::SetHandler([this, answer](const LxMessage& m) {
              messages.push_back(m);
              return answer;
          }))
    {
    }
    // Puts back the handler found at construction, so nested recorders must end in reverse order.
    ~MessageRecorder() { LxMessageBox::SetHandler(std::move(m_previous)); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<UINT> ids() const
    {
        std::vector<UINT> r;
        for (const LxMessage& m : messages) r.push_back(m.id);
        return r;
    }

    std::vector<LxMessage> messages;

private:
    LxMessageBox::Handler m_previous;
};
