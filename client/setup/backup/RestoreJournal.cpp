/*
 * Writes and reads the journal as text: a header line, "forward" or "back", then one "folder "
 * line for each folder and one "file " line for each target, each line ending in LF. Save and
 * SaveTurnedBack share Write and differ only in the file name and the direction. TurnBack renames
 * the turned-back copy over the journal when there is one, and Load accepts only lines in that
 * order.
 */
#include "RestoreJournal.h"

#include <cstdint>

namespace {

constexpr const char* Header = "KAVIO restore journal 1";
constexpr const char* ForwardWord = "forward";
constexpr const char* BackWord = "back";
constexpr const char* FolderWord = "folder ";
constexpr const char* FileWord = "file ";
// Far above what an account's backup lists.
constexpr std::size_t MaxJournalSize = std::size_t{64} << 20;

// The line must be longer than Word, so an empty tail is refused: "file " alone does not count.
bool TakeTail(const std::string& Line, const std::string& Word, std::string& Tail) {
    if (Line.size() <= Word.size() || Line.compare(0, Word.size(), Word) != 0)
        return false;
    Tail = Line.substr(Word.size());
    return true;
}

} // namespace

// Entry 3 is staged as "n3" and kept as "o3"; the different first letters keep the two apart, and
// neither can be named "journal".
std::string RestoreJournal::StagedName(std::size_t Index) {
    return "n" + std::to_string(Index);
}

std::string RestoreJournal::KeptName(std::size_t Index) {
    return "o" + std::to_string(Index);
}

std::string RestoreJournal::Write(const ConfinedFolder& Staged, const char* Name, Direction Going) const {
    // The paths are checked archive names: no line breaks or other control characters.
    std::string Text =
        std::string(Header) + "\n" + (Going == Direction::Forward ? ForwardWord : BackWord) + "\n";
    for (const std::string& Folder : Folders)
        Text += FolderWord + Folder + "\n";
    for (const std::string& Target : Targets)
        Text += FileWord + Target + "\n";
    // One that could not be read back would keep its restore from ever being finished.
    if (Text.size() > MaxJournalSize)
        return "the backup file names more than a restore can keep track of";
    return Staged.writeFile(Name, [&](const ConfinedFolder::Sink& Sink) {
        return Sink(Text) ? std::string() : std::string("the journal could not be written");
    });
}

std::string RestoreJournal::Save(const ConfinedFolder& Staged) const {
    return Write(Staged, FileName, Way);
}

std::string RestoreJournal::SaveTurnedBack(const ConfinedFolder& Staged) const {
    return Write(Staged, TurnedBackName, Direction::Back);
}

std::string RestoreJournal::TurnBack(const ConfinedFolder& Staged) {
    Way = Direction::Back;
    // Without the turned-back copy, the whole journal is written anew with the direction just set.
    if (!Staged.holds(TurnedBackName))
        return Save(Staged);
    // The rename replaces the journal in one step, and the sync after it makes the rename last.
    if (std::string Error = Staged.moveIn(Staged, TurnedBackName, FileName); !Error.empty())
        return Error;
    return Staged.sync();
}

std::string RestoreJournal::Load(const ConfinedFolder& Staged, RestoreJournal& Journal) {
    std::string Text;
    if (std::string Error = Staged.readFile(FileName, Text, MaxJournalSize); !Error.empty())
        return Error;
    // Journal is cleared first, so what it held before never mixes with what is read.
    Journal = RestoreJournal();
    std::size_t Start = 0;
    std::size_t LineNumber = 0;
    while (Start < Text.size()) {
        std::size_t End = Text.find('\n', Start);
        // A last line without its LF means the writing stopped midway.
        if (End == std::string::npos)
            return "the restore journal is cut short";
        std::string Line = Text.substr(Start, End - Start), Tail;
        Start = End + 1;
        ++LineNumber;
        if (LineNumber == 1 && Line == Header)
            continue;
        if (LineNumber == 2 && (Line == ForwardWord || Line == BackWord))
            Journal.Way = Line == ForwardWord ? Direction::Forward : Direction::Back;
        else if (LineNumber > 2 && TakeTail(Line, FolderWord, Tail) && Journal.Targets.empty())
            Journal.Folders.push_back(Tail);
        else if (LineNumber > 2 && TakeTail(Line, FileWord, Tail))
            Journal.Targets.push_back(Tail);
        else
            return "the restore journal is not readable";
    }
    // An empty file, or one with only the header, has no direction and is refused.
    if (LineNumber < 2)
        return "the restore journal is cut short";
    return {};
}
