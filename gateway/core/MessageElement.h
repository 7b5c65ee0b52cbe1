#pragma once
// One message to or from a contact; the error events carry their text in one as well.
#include "ContactElement.h"
#include "EventElement.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

class CMessageElement : public CEventElement {
public:
    // Kind of a message between two clients of our own kind.
    static constexpr int kOwnKind = 5;

    // Network id 0, empty text, kind 0, a contact of network id 0, stamped now.
    CMessageElement();
    // The owner's network id and a verbatim copy of the owner as the contact; stamped now.
    explicit CMessageElement(const CContactElement& owner);
    CMessageElement(const CContactElement& owner, std::string text);
    // Every field, the contact copied verbatim.
    CMessageElement(const CMessageElement& other);
    CMessageElement& operator=(const CMessageElement& other) = default;

    void Clear() override { text_.clear(); }

    void setText(std::string text) { text_ = std::move(text); }
    // One character per byte, in the text's own storage: the reader sets one per message.
    void setText(const TDesC8& text) {
        text_.assign(reinterpret_cast<const char*>(text.Ptr()), text.Length());
    }
    const std::string& getText() const { return text_; }
    void setKind(int kind) { kind_ = kind; }
    int getKind() const { return kind_; }
    // Replaces the embedded contact verbatim (no length limits).
    void setContact(const CContactElement& contact) { contact_ = contact; }
    CContactElement& getContact() { return contact_; }
    const CContactElement& getContact() const { return contact_; }

    void stampTime() { time_ = std::time(nullptr); }
    std::time_t getTime() const { return time_; }

    // The number the library gave a host's message when it took it, by which its outcome is told;
    // 0 for a message of the library's own.
    void setTicket(uint64_t ticket) { ticket_ = ticket; }
    uint64_t getTicket() const { return ticket_; }

private:
    std::string text_;
    int kind_ = 0;
    CContactElement contact_;
    std::time_t time_ = 0;
    uint64_t ticket_ = 0;
};
