/*
 * Builds the five file-transfer messages into a caller's buffer. Each builder works out the whole
 * length first, from its fixed base plus its variable fields. That lets startMessage refuse a
 * buffer that is too small before any byte is written, then set the length and write the 25-byte
 * head: marker, type, FD tag and FD. The builder then appends its own fields in wire order through
 * the same cursor. For example, a part carrying 2048 data bytes totals 37 + 2048 = 2085 bytes.
 */
#include "IM2IMFTMessages.h"

#include "FrameCursor.h"
#include "IM2IMFTMarker.h"

namespace {

using namespace im2imft;

// Sets the length and writes the marker, the type and the FD; false when out is too small.
bool startMessage(const CFileTransferElement& element, IM2IMFTType type, int total, TDes8& out,
                  CFrameCursor& at) {
    // The total is checked against the capacity, not the current length. out is emptied, so a
    // failed build leaves no earlier message behind for a caller that ignores the result.
    if (total > out.MaxLength()) {
        out.Zero();
        return false;
    }
    // The fields written after this fill exactly total bytes; a compensation message is just this
    // 25-byte head.
    out.SetLength(total);
    at.bytes(reinterpret_cast<const uint8_t*>(kIM2IMFTMarker), kIM2IMFTMarkerLength);
    at.u16(static_cast<uint16_t>(type));
    at.u16(static_cast<uint16_t>(IM2IMFTTag::FD));
    at.u32(static_cast<uint32_t>(element.getFD()));
    return true;
}

void textField(CFrameCursor& at, IM2IMFTTag tag, const TDesC8& text) {
    at.u16(static_cast<uint16_t>(tag));
    at.u16(static_cast<uint16_t>(text.Length()));
    at.bytes(text);
}

void numberField(CFrameCursor& at, IM2IMFTTag tag, uint16_t value) {
    at.u16(static_cast<uint16_t>(tag));
    at.u16(value);
}

} // namespace

bool buildFTAcceptionRequest(const CFileTransferElement& element, TDes8& out) {
    const TDesC8& path = element.getFilePath();
    const TDesC8& name = element.getFileName();
    CFrameCursor at(out, 0);
    // Base 39 is the 25-byte head, the two text headers of 4 bytes each and the 6-byte size field.
    // In the server's 200-byte buffer, path and name together may take at most 161 bytes.
    if (!startMessage(element, IM2IMFTType::AcceptionRequest, kRequestBase + path.Length() + name.Length(),
                      out, at)) {
        return false;
    }
    textField(at, IM2IMFTTag::Text, path);
    textField(at, IM2IMFTTag::FileName, name);
    // The size field has no length word: it is the tag and a 32-bit value.
    at.u16(static_cast<uint16_t>(IM2IMFTTag::FileSize));
    at.u32(static_cast<uint32_t>(element.getFileSize()));
    return true;
}

bool buildFTAcceptionAnswer(const CFileTransferElement& element, uint16_t code, TDes8& out) {
    const TDesC8& answer = element.getAnswerName();
    CFrameCursor at(out, 0);
    if (!startMessage(element, IM2IMFTType::AcceptionAnswer, kAnswerBase + answer.Length(), out, at)) {
        return false;
    }
    numberField(at, IM2IMFTTag::Code, code);
    textField(at, IM2IMFTTag::Text, answer);
    return true;
}

bool buildFTFilePart(const CFileTransferElement& element, const TDesC8& data, uint16_t count, uint16_t number,
                     TDes8& out) {
    CFrameCursor at(out, 0);
    // The part number lands at 27, the count at 31, the data length at 35 and the data at 37,
    // which are the offsets the receiver reads.
    if (!startMessage(element, IM2IMFTType::FilePart, kPartBase + data.Length(), out, at)) {
        return false;
    }
    numberField(at, IM2IMFTTag::PartNumber, number);
    numberField(at, IM2IMFTTag::PartCount, count);
    textField(at, IM2IMFTTag::Data, data);
    return true;
}

bool buildFTReceivingResult(const CFileTransferElement& element, uint16_t code, TDes8& out) {
    CFrameCursor at(out, 0);
    if (!startMessage(element, IM2IMFTType::ReceivingResult, kResultLength, out, at)) {
        return false;
    }
    numberField(at, IM2IMFTTag::Code, code);
    return true;
}

bool buildFTCompensationMessage(const CFileTransferElement& element, TDes8& out) {
    CFrameCursor at(out, 0);
    return startMessage(element, IM2IMFTType::Compensation, kCompensationLength, out, at);
}
