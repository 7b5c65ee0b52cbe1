#pragma once
// String routines on byte strings. Positions count from 1, as the callers' index arithmetic
// expects; a routine never reads past either end whatever numbers it is given.
#include <string>

namespace KWStrings {

// Non-overlapping occurrences of Sub in S, left to right; 0 for an empty Sub.
int CountOf(const std::string& S, const std::string& Sub);
// Position of Sub in the tail of S that starts at From (counted within that tail);
// From below 1 searches all of S; 0 when absent, Sub is empty or From lies past the end.
int PosFrom(const std::string& S, const std::string& Sub, int From);
// The text between the first StartMark and the first EndMark of S (both searched from the
// start); empty when either is missing or the EndMark comes first.
std::string TextBetween(const std::string& S, const std::string& StartMark, const std::string& EndMark,
                        bool IgnoreCase);
// The first N characters (all of S for N < 0), never past a NUL.
std::string Left(const std::string& S, int N);
// Count characters from From; a From past the end is taken as 1; empty when From < 1,
// Count < 0 or the range runs past the end.
std::string Mid(const std::string& S, int From, int Count);
// The last N characters; empty when N < 1 or N exceeds the length.
std::string Right(const std::string& S, int N);
// Splits S at its first Ch (which belongs to neither side). False, with both sides empty,
// when S is empty.
bool SplitAt(const std::string& S, char Ch, std::string& Before, std::string& After);
// N characters drawn uniformly from an alphabet without look-alikes (no i, l, O or 0), from
// the system's cryptographic random source: the result is used as a password. Throws
// std::runtime_error in the unlikely case that the source fails.
std::string RandomString(int N);
// Removes every "<Tag ...>...</Tag>" block (case-insensitive); an unclosed block runs to the end.
std::string RemoveTagBlocks(const std::string& S, const std::string& Tag);
// The plain text of an HTML body: scripts, head and tags removed, blank lines dropped, each
// remaining line ended by CR LF. Entities are left as they are.
std::string StripHTML(const std::string& S);

} // namespace KWStrings
