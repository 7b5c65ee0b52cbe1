#pragma once
// The text of a quick message. A rich body carries a plain part for any reader and an HTML
// part for the client's own viewer:
//   "<plain>" P "</plain>" "<extended>" E "</extended>"
// Marks typed inside either part are written with blanks inside the brackets ("< plain >",
// "< /plain >"...), so only the writer's own marks count. A body without "<extended>" is plain
// text as a whole (bodies for outside networks, and older ones).
#include <string>

class TkavioMessageBody {
public:
    // Raw := text, then Parse.
    void SetRaw(std::string text);
    // Recomputes Plain, Extended and IsExtended from Raw. Each end mark is looked for after
    // its start mark; a part whose marks are missing is empty.
    void Parse();

    // The body that the composer sends: the text unchanged for a plain-only recipient, else
    // the rich form with both parts escaped.
    static std::string Assemble(const std::string& plain, const std::string& html, bool plainOnly);
    // Disarms the four marks inside a part.
    static std::string EscapeMarks(const std::string& text);
    // Appends the text with its marks disarmed.
    static void AppendEscaped(std::string& out, const std::string& text);
    // Adds one forwarded layer to a body being assembled from the engine's layers: inside the
    // HTML part (before its first "</BODY>") when the body has one, else as plain text at the
    // end. layerBody is the layer's own body text; creatorHex the creator's user id in text form.
    static void AppendForwardedLayer(std::string& body, const std::string& layerBody,
                                     const std::string& creatorHex, const std::string& creatorName);
    // The text with &, <, >, " and ' written as HTML entities.
    static std::string EscapeHtml(const std::string& text);

    // Cuts a raw body down to what Parse would make its Extended (Html) or Plain part, in place,
    // so that a long body is not copied; returns whether the body is extended (a body that is
    // not is left whole: its plain part).
    static bool CutToPart(std::string& Raw, bool Html);

    // Plain as one line for a message list: line breaks removed, trimmed, its first 75
    // characters (a multi-byte character is never split), "[No Text Included]" when empty.
    std::string ShortText() const;

    std::string Raw;
    std::string Plain;
    std::string Extended;
    bool IsExtended = false;
};
