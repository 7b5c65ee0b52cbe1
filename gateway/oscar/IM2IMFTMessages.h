#pragma once
// The file-transfer messages two gateways exchange inside channel-1 texts: the marker, a 16-bit
// type and the type's fields at fixed places, numbers big-endian. A number field is its tag and
// the value; a text or data field is its tag, a 16-bit length and the bytes.
#include "Descriptors.h"
#include "FileTransferElement.h"

#include <cstdint>

enum class IM2IMFTType : uint16_t {
    AcceptionRequest = 1,
    AcceptionAnswer = 2,
    FilePart = 3,
    ReceivingResult = 4,
    Compensation = 5,
};

// The code of an acceptance answer and of a receiving result.
enum class IM2IMFTCode : uint16_t {
    Accepted = 1, // success, for a result
    Rejected = 2, // failure, for a result
};

enum class IM2IMFTTag : uint16_t {
    Text = 1, // the file path, or the answer text
    FileName = 2,
    FileSize = 3,
    FD = 5,
    PartNumber = 6,
    PartCount = 7,
    Data = 8,
    Code = 9,
};

namespace im2imft {

// Fixed places shared by every type.
constexpr int kTypeOffset = 17;
constexpr int kFDOffset = 21;
// The code of an answer or result, the part number of a part, the path length of a request.
constexpr int kSecondFieldOffset = 27;
constexpr int kPartCountOffset = 31;
constexpr int kDataLengthOffset = 35;
constexpr int kDataOffset = 37;
// The most data bytes one part carries.
constexpr int kPartSize = 2048;

// Total lengths before the variable fields.
constexpr int kRequestBase = 39;
constexpr int kAnswerBase = 33;
constexpr int kPartBase = 37;
constexpr int kResultLength = 29;
constexpr int kCompensationLength = 25;

} // namespace im2imft

// Each builder sets out's length to the whole message and writes it. False, with out emptied,
// when out cannot hold it.
bool buildFTAcceptionRequest(const CFileTransferElement& element, TDes8& out);
bool buildFTAcceptionAnswer(const CFileTransferElement& element, uint16_t code, TDes8& out);
// The count comes before the number here, and after it on the wire.
bool buildFTFilePart(const CFileTransferElement& element, const TDesC8& data, uint16_t count, uint16_t number,
                     TDes8& out);
bool buildFTReceivingResult(const CFileTransferElement& element, uint16_t code, TDes8& out);
bool buildFTCompensationMessage(const CFileTransferElement& element, TDes8& out);
