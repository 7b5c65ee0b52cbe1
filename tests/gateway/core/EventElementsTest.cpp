/*
 * Checks the event element types one test at a time: each test builds an element through its
 * setters, copies or assigns it, and reads the getters back. The CFileTransferElement buffer
 * setters are probed at their length limits, and its owned contact is checked across repeated
 * setting, self-setting, copy construction and assignment. The message, log, settings and value
 * elements are checked for construction defaults, copying and what Clear leaves. The helpers text8
 * and contact build the inputs, and no state is shared between tests.
 */
#include "FileTransferElement.h"
#include "LogElement.h"
#include "MessageElement.h"
#include "TransportSettings.h"
#include "ValueElement.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// Passes s.size() as the length, so each setter sees exactly the byte count a test chooses.
TDes8 text8(const std::string& s) {
    return TDes8(s, static_cast<int>(s.size()));
}

// Sets only the network id (default 1) and the contact id.
CContactElement contact(const std::string& id, int network = 1) {
    CContactElement c(network);
    c.setContactId(id);
    return c;
}

TEST(CFileTransferElement, BufferSettersKeepOldValueWhenTooLong) {
    CFileTransferElement f(0);
    f.setFileName(text8("a.txt"));
    // 101 bytes is one past the file name's limit, so "a.txt" stays. The 100 bytes below are taken
    // whole.
    f.setFileName(text8(std::string(101, 'x')));
    EXPECT_EQ(f.getFileName().toString(), "a.txt");
    f.setFileName(text8(std::string(100, 'x')));
    EXPECT_EQ(f.getFileName().Length(), 100);
    f.setLocalPath(text8(std::string(250, 'p')));
    EXPECT_EQ(f.getLocalPath().Length(), 250);
    // 251 bytes is past the local path's limit of 250, so the first byte is still 'p' from the
    // earlier call.
    f.setLocalPath(text8(std::string(251, 'q')));
    EXPECT_EQ(f.getLocalPath()[0], 'p');
    f.setFilePath(text8("C:/x"));
    f.setAnswerName(text8("ok"));
    EXPECT_EQ(f.getFilePath().toString(), "C:/x");
    EXPECT_EQ(f.getAnswerName().toString(), "ok");
}

TEST(CFileTransferElement, SetContactTwiceKeepsOneCopyOfTheSecond) {
    CFileTransferElement f(0);
    EXPECT_EQ(f.getContact(), nullptr);
    CContactElement first = contact("first");
    f.setContact(first);
    f.setContact(contact("second"));
    ASSERT_NE(f.getContact(), nullptr);
    EXPECT_EQ(f.getContact()->getContactId(), "second");
    // The element's own contact is the argument here, and the id still reads "second" afterwards.
    f.setContact(*f.getContact()); // from its own peer
    EXPECT_EQ(f.getContact()->getContactId(), "second");
}

TEST(CFileTransferElement, CopiesOwnTheirBuffersAndContact) {
    CFileTransferElement f(2);
    f.setEventType(TrelinkEvent::GroupAdded);
    f.setFileName(text8("a.bin"));
    f.setFileSize(4096);
    f.setPartNumber(1);
    f.setPartCount(2);
    f.setFD(77);
    f.setContact(contact("peer"));
    CFileTransferElement copy(f);
    EXPECT_EQ(copy.getNetworkId(), 2);
    EXPECT_EQ(copy.getFileName().toString(), "a.bin");
    EXPECT_EQ(copy.getFileSize(), 4096);
    EXPECT_EQ(copy.getPartNumber(), 1);
    EXPECT_EQ(copy.getPartCount(), 2);
    EXPECT_EQ(copy.getFD(), 77);
    ASSERT_NE(copy.getContact(), nullptr);
    // Distinct pointers show that the copy holds its own contact, not the source's.
    EXPECT_NE(copy.getContact(), f.getContact());
    // Writing into the copy's name buffer leaves the source's "a.bin" intact.
    copy.getFileName()[0] = 'z';
    EXPECT_EQ(f.getFileName().toString(), "a.bin");

    CFileTransferElement withoutPeer(0);
    CFileTransferElement copy2(withoutPeer);
    EXPECT_EQ(copy2.getContact(), nullptr);
    copy2 = f;
    ASSERT_NE(copy2.getContact(), nullptr);
    EXPECT_EQ(copy2.getContact()->getContactId(), "peer");
    // Assigning from an element without a contact drops the one copy2 held.
    copy2 = withoutPeer;
    EXPECT_EQ(copy2.getContact(), nullptr);
}

TEST(CMessageElement, ConstructionAndCopies) {
    const std::time_t before = std::time(nullptr);
    CMessageElement empty;
    EXPECT_EQ(empty.getNetworkId(), 0);
    EXPECT_EQ(empty.getKind(), 0);
    EXPECT_EQ(empty.getContact().getNetworkId(), 0);
    // The default constructor takes the current time, so it cannot be earlier than before.
    EXPECT_GE(empty.getTime(), before);

    CContactElement owner = contact("owner", 3);
    owner.setGroupNameFromUtf8(std::string(60, 'g')); // past the setter's limit
    CMessageElement m(owner);
    EXPECT_EQ(m.getNetworkId(), 3);
    EXPECT_EQ(m.getContact().getGroupName().size(), 60u); // verbatim
    m.setText("hello");
    m.setKind(CMessageElement::kOwnKind);
    m.setEventType(TrelinkEvent::MessageReceived);
    CMessageElement copy(m);
    EXPECT_EQ(copy.getText(), "hello");
    // kOwnKind is 5. The copy keeps the kind, the event type and the original timestamp.
    EXPECT_EQ(copy.getKind(), 5);
    EXPECT_EQ(copy.getEventType(), TrelinkEvent::MessageReceived);
    EXPECT_EQ(copy.getTime(), m.getTime());
    EXPECT_EQ(copy.getContact().getGroupName().size(), 60u);

    m.setContact(contact("other"));
    EXPECT_EQ(m.getContact().getContactId(), "other");
    // Clear empties only the text: kind 5 and the contact "other" remain.
    m.Clear();
    EXPECT_EQ(m.getText(), "");
    EXPECT_EQ(m.getKind(), 5);
    EXPECT_EQ(m.getContact().getContactId(), "other");
}

TEST(CLogElement, TakesOwnersNetworkAndClears) {
    CContactElement owner = contact("x", 2);
    // The network id, 2, comes from the owner contact.
    CLogElement log(owner);
    EXPECT_EQ(log.getNetworkId(), 2);
    EXPECT_EQ(log.getText(), "");
    log.setText("line");
    EXPECT_EQ(log.getText(), "line");
    log.Clear();
    EXPECT_EQ(log.getText(), "");
}

TEST(CTransportSettings, ConstructorOrderAndCopy) {
    // The arguments are network id, host, port, login, password, status, attempts and code page,
    // read back below in that order.
    CTransportSettings s(1, "messenger.example", 1863, "me@example.org", "secret", 1, 3, 1252);
    s.setCookie("sb-cookie");
    CTransportSettings copy(s);
    EXPECT_EQ(copy.getNetworkId(), 1);
    EXPECT_EQ(copy.getHost(), "messenger.example");
    EXPECT_EQ(copy.getPort(), 1863);
    EXPECT_EQ(copy.getLogin(), "me@example.org");
    EXPECT_EQ(copy.getPassword(), "secret");
    EXPECT_EQ(copy.getStatus(), 1);
    EXPECT_EQ(copy.getAttempts(), 3);
    EXPECT_EQ(copy.getCodePage(), 1252);
    EXPECT_EQ(copy.getCookie(), "sb-cookie");
    CTransportSettings blank;
    // Joining the four text getters checks at once that a default-constructed object has all of
    // them empty.
    EXPECT_EQ(blank.getHost() + blank.getLogin() + blank.getPassword() + blank.getCookie(), "");
}

TEST(CValueElement, HoldsValueAndPointer) {
    int target = 0;
    CValueElement v(0, TrelinkEvent::AuthorizationFailed, 42, &target);
    EXPECT_EQ(v.getEventType(), TrelinkEvent::AuthorizationFailed);
    EXPECT_EQ(v.getValue(), 42);
    EXPECT_EQ(v.getPointer(), &target);
    // Built with only a network id, the value element holds a null pointer.
    EXPECT_EQ(CValueElement(2).getPointer(), nullptr);
}

} // namespace
