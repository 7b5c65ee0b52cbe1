// The server-stored contact list: groups, buddies and the visibility settings item.
#include "AIMReader.h"
#include "AIMWriter.h"
#include "ByteReader.h"
#include "EventSink.h"
#include "OscarCodec.h"
#include "OscarText.h"

#include <string>
#include <utility>

namespace {

constexpr int kKindUser = 1;
constexpr int kKindGroup = 3;
// Names of this many bytes or more are skipped, leaving contact id and nick empty; aliases of
// kAliasLimit bytes or more are ignored.
constexpr int kNameLimit = 180;
constexpr int kAliasLimit = 200;
// Shorter replies carry no item and end the list.
constexpr int kShortestRosterReply = 25;
constexpr char kUnknownListType[] =
    "CAIMReader::analyzeReceivedRoster_D()# unknown List Type of USER_TYPE_NORMAL";

// parseRosterItem stores ids as decimal strings; this turns one into hex digits for the log, so
// "256" gives 100 and "" gives 0.
std::string hexText(const std::string& decimal) {
    TFixedBuf8<10> text;
    text.AppendNum(static_cast<int>(std::stoul(decimal.empty() ? "0" : decimal)), TDes8::Hex);
    return text.toString();
}

} // namespace

// Each item is parsed into the shared contact_ and reported before the next one overwrites it; the
// final 4 bytes are never parsed as an item, since they hold the value checked below.
void CAIMReader::analyzeReceivedRoster_D() {
    const TDesC8& snac = packet_.payload();
    const int length = snac.Length();
    if (streamWriter && streamWriter->getVisibilityItemId() == 0) {
        findVisibilityItem(snac);
    }
    // The short-circuit keeps getU32 off replies under 25 bytes; a nonzero final 32-bit value also
    // marks the last reply.
    if (length < kShortestRosterReply || getU32(length - 4, snac) != 0) {
        rosterComplete = true;
        log("Received Roster End");
    }

    int position = 13;
    // A host that stops the transport on one item hears nothing of the rest.
    while (!retired_ && position < length - 4) {
        const int size = parseRosterItem(position, contact_, snac);
        if (size <= 0) {
            // Step over what the item's name length says and try again from there.
            position += position + 4 < length ? 2 + getU16(position + 2, snac) : 2;
            continue;
        }
        position += size;
        reportRosterItem(contact_);
    }
}

// Takes the first 12-byte run from offset 1 that matches kPattern, where -1 matches any byte, and
// reads its two wildcard bytes as the id; the fixed bytes follow what sendPrivacyMode writes. With
// no match the id stays 0, and the next reply is scanned again.
void CAIMReader::findVisibilityItem(const TDesC8& snac) {
    static constexpr int kPattern[12] = {0x00, 0x00, -1, -1, 0x00, 0x04, 0x00, 0x05, 0x00, 0xCA, 0x00, 0x01};
    const uint8_t* p = snac.Ptr();
    for (int i = 1; i + 12 <= snac.Length(); ++i) {
        bool match = true;
        for (int k = 0; k < 12 && match; ++k) {
            match = kPattern[k] < 0 || p[i + k] == kPattern[k];
        }
        if (match) {
            streamWriter->setVisibilityItemId(getU16(i + 2, snac));
            log("Founded Visibility Id");
            return;
        }
    }
}

// User items of item type 1, 2, 3 or 14 are dropped without a log; type 0 is reported.
void CAIMReader::reportRosterItem(CContactElement& element) {
    if (element.getKind() == kKindUser) {
        switch (element.getItemType()) {
        case 0:
            break;
        case 1:
        case 2:
        case 3:
        case 14:
            return;
        default:
            log(kUnknownListType);
            return;
        }
        element.setContactId(screenNameId(element.getContactId()));
        element.setStatus(0);
        if (element.getContactId() == "wsjonline") {
            return;
        }
        element.setEventType(TrelinkEvent::AddMeToContactList);
        if (logWritten_) {
            log("ADD USER \n Uin=" + element.getContactId() + "; Nick=" + element.getNick() + "; groupId=0x" +
                hexText(element.getGroupId()) + "; internalId=0x" + hexText(element.getItemId()));
        }
        raise(element);
    } else if (element.getKind() == kKindGroup) {
        if (element.getGroupName().empty()) {
            return;
        }
        // The group is listed before the event is raised, so later user items in the same reply
        // can take its name through findGroup.
        if (streamWriter) {
            streamWriter->addGroupToList(element);
        }
        element.setEventType(TrelinkEvent::AddGroupToContactList);
        raise(element);
        if (logWritten_) {
            log(" ADD Group \n Name= " + element.getGroupName() + " Id=0x" + hexText(element.getGroupId()));
        }
    } else {
        log("CAIMReader::analyzeReceivedRoster_D()# unknown element Type");
    }
}

// Reads a 16-bit name length and the name, then group id, item id, item type and block length of
// 16 bits each, then a TLV block. Returns the item's size, or -1 when the fields or the block do
// not fit or a TLV cannot be read.
int CAIMReader::parseRosterItem(int offset, CContactElement& element, const TDesC8& snac) {
    element.Clear();
    element.setStatus(0);
    element.setAuthorized(false);
    element.setItemType(0);

    CByteReader in(snac, offset);
    const int nameLength = in.u16();
    TDes8 name;
    if (nameLength > 0 && nameLength < kNameLimit) {
        in.view(nameLength, name);
    } else {
        in.skip(nameLength);
    }
    // The fixed fields must end before the SNAC does.
    if (!in.ok() || !in.has(9)) {
        return -1;
    }
    const uint16_t groupId = in.u16();
    const uint16_t itemId = in.u16();
    const uint16_t itemType = in.u16();
    const int blockLength = in.u16();
    const int blockStart = in.position();
    const int blockEnd = blockStart + blockLength;
    // blockEnd is exclusive, so a block that reaches the SNAC's last byte is also refused.
    if (blockEnd >= snac.Length()) {
        return -1;
    }
    // A 3-byte name and a 10-byte block give 2 + 3 + 8 + 10 = 23; skipped names still count toward
    // the size.
    const int size = 2 + nameLength + 8 + blockLength;
    std::string group = std::to_string(groupId);
    const CContactElement* listed = streamWriter ? streamWriter->findGroup(group) : nullptr;

    if (itemId == 0 && itemType == 1) {
        element.setItemType(1);
        element.setGroupName(listed ? std::string_view(listed->getGroupName()) : textView(name));
        element.setGroupId(std::move(group));
        element.setKind(kKindGroup);
        return size;
    }

    // The item type is kept only for nonzero item ids, so an item with id 0 reaches
    // reportRosterItem as type 0.
    if (itemId != 0) {
        element.setItemType(itemType);
    }
    element.setContactId(textView(name));
    element.setNick(textView(name));
    element.setGroupId(std::move(group));
    if (listed) {
        element.setGroupName(listed->getGroupName());
    }
    element.setItemId(std::to_string(itemId));
    element.setKind(kKindUser);
    // Authorized unless the item carries the awaiting-authorization mark.
    element.setAuthorized(true);

    CByteReader block(snac, blockStart);
    // One unreadable TLV discards the whole item.
    while (block.position() + 4 <= blockEnd) {
        CTlv tlv;
        if (!block.tlv(tlv)) {
            return -1;
        }
        if (tlv.type == 0x0066) {
            element.setAuthorized(false);
        } else if (tlv.type == 0x0131 && tlv.length >= 1 && tlv.length < kAliasLimit) {
            element.setNick(
                std::string_view(reinterpret_cast<const char*>(snac.Ptr()) + tlv.valueOffset, tlv.length));
        }
    }
    return size;
}
