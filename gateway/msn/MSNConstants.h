#pragma once
// The fixed words of the MSN transport.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace msn {

// The header that marks a switchboard peer as a client of our own kind; its value is "YES".
inline constexpr std::string_view kOwnKindHeader = "X-KAVIO-Client";
// The account named by our typing notices; receivers of our kind ignore it.
inline constexpr std::string_view kTypingAccount = "typing@kavio.invalid";
// The service's own account, whose switchboard messages are not delivered.
inline constexpr std::string_view kSystemAccount = "Hotmail";

// The public client id the challenge answer is made for, and the key that belongs to it: the
// server drops a client whose answer does not match.
inline constexpr std::string_view kClientId = "msmsgs@msnmsgr.com";
inline constexpr std::string_view kChallengeKey = "Q1P7W2E4J9R8U3S5";

inline constexpr std::string_view kProtocols = "MSNP9 MSNP8 CVR0";
inline constexpr std::string_view kClientVersion = "0x0419 winnt 5.1 i386 MSNMSGR 6.0.0602 MSMSGS ";
inline constexpr std::string_view kCapabilities = "268435492";
inline constexpr int kDefaultPort = 1863;

// The longest message payload the servers relay; a longer one announced is a broken stream.
inline constexpr uint32_t kPayloadLimit = 1664;
// Notification-server redirects followed in one login before it counts as failed.
inline constexpr int kMaxRedirects = 5;
// Switchboard sessions open at once; invitations beyond them are declined.
inline constexpr size_t kMaxSwitchboards = 32;
// A switchboard whose server sends nothing for this long is ended.
inline constexpr uint32_t kSwitchboardSilenceMs = 120000;

// List bits of LST lines.
inline constexpr unsigned kForwardBit = 1;
inline constexpr unsigned kAllowBit = 2;
inline constexpr unsigned kBlockBit = 4;
inline constexpr unsigned kReverseBit = 8;

inline constexpr std::string_view kForwardList = "FL";
inline constexpr std::string_view kAllowList = "AL";
inline constexpr std::string_view kBlockList = "BL";
inline constexpr std::string_view kReverseList = "RL";

// The own state "offline", which a server may refuse from a connected client.
inline constexpr std::string_view kOfflineState = "FLN";

// Lengths the stored texts are kept to.
inline constexpr size_t kIdSize = 80;
inline constexpr size_t kNickSize = 100;
inline constexpr size_t kGroupSize = 50;

} // namespace msn
