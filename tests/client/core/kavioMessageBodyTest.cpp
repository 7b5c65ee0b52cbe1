/*
 * Tests TkavioMessageBody, which keeps a message as raw text that may hold a <plain>…</plain> part
 * and an <extended>…</extended> HTML part. SetRaw parses the raw text into Plain, Extended and
 * IsExtended. Assemble builds the raw form, disarming lower-case marks in typed text, and
 * CutToPart trims a raw string to the part the viewer shows. AppendForwardedLayer adds a forwarded
 * message inside the HTML body or after the plain text, and ShortText gives a one-line preview.
 */
#include "kavioMessageBody.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses through SetRaw, as a reader of stored messages does.
TkavioMessageBody parsed(const std::string& raw) {
    TkavioMessageBody body;
    body.SetRaw(raw);
    return body;
}

// A full HTML export with an escaped entity, used as the extended part.
const std::string Html =
    "<html><head><title>Untitled</title></head><BODY bgcolor=\"#ffffff\"><p>hi &lt;plain&gt;</p>"
    "</BODY></html>";

// The viewer cuts a long body to the part it shows in place: the same part Parse makes.
TEST(TkavioMessageBody, CuttingToAPartKeepsWhatParseMakesOfIt) {
    // No marks, empty, an assembled body, an unclosed extended part, extended only, and extended
    // parts around a late plain part.
    const std::string cases[] = {
        "just text",
        "",
        TkavioMessageBody::Assemble("plain <b>", Html, false),
        "<plain>p</plain><extended>e",
        "<extended>e</extended>",
        "<extended>e</extended><plain>late</plain><extended>f</extended>",
    };
    for (const std::string& raw : cases) {
        const TkavioMessageBody body = parsed(raw);
        for (bool html : {true, false}) {
            std::string cut = raw;
            // CutToPart returns whether the body has an extended part and leaves the HTML only
            // when asked for and present, otherwise the plain text.
            EXPECT_EQ(TkavioMessageBody::CutToPart(cut, html), body.IsExtended) << raw;
            EXPECT_EQ(cut, body.IsExtended && html ? body.Extended : body.Plain) << raw << " " << html;
        }
    }
}

TEST(TkavioMessageBody, TypedTextRoundTripsWithItsMarksDisarmed) {
    struct Case {
        std::string typed;
        std::string readBack;
    };
    // Lower-case marks are disarmed by a space after '<' and before '>'; "<PLAIN>" stays, since
    // marks match case-sensitively.
    const Case cases[] = {
        {"hello\r\nworld", "hello\r\nworld"},
        {"", ""},
        {"a <plain> b", "a < plain > b"},
        {"a </plain> b", "a < /plain > b"},
        {"x <extended> y", "x < extended > y"},
        {"x </extended> y", "x < /extended > y"},
        {"</extended></plain><extended><plain>", "< /extended >< /plain >< extended >< plain >"},
        {"<PLAIN> stays </Plain>", "<PLAIN> stays </Plain>"},
    };
    for (const Case& c : cases) {
        for (const std::string& html : {Html, c.typed}) { // the export, or the text when it failed
            TkavioMessageBody body = parsed(TkavioMessageBody::Assemble(c.typed, html, false));
            EXPECT_TRUE(body.IsExtended) << c.typed;
            EXPECT_EQ(body.Plain, c.readBack) << c.typed;
            // The extended part comes back as EscapeMarks of the HTML that went in.
            EXPECT_EQ(body.Extended, TkavioMessageBody::EscapeMarks(html)) << c.typed;
        }
    }
    // Even empty parts keep both pairs of marks, so the result still parses as extended.
    EXPECT_EQ(TkavioMessageBody::Assemble("", "", false), "<plain></plain><extended></extended>");
    EXPECT_EQ(TkavioMessageBody::Assemble("a <plain> b", Html, false),
              "<plain>a < plain > b</plain><extended>" + Html + "</extended>");
}

TEST(TkavioMessageBody, APlainOnlyBodyIsTheTextUnchanged) {
    const std::string typed = "to ICQ: <plain> and </plain> as typed";
    // With the plain-only flag Assemble returns the typed text unchanged, its marks left armed.
    EXPECT_EQ(TkavioMessageBody::Assemble(typed, Html, true), typed);
    TkavioMessageBody body = parsed(typed);
    EXPECT_FALSE(body.IsExtended);
    EXPECT_EQ(body.Plain, typed);
    EXPECT_EQ(body.Extended, "");
    EXPECT_EQ(body.Raw, typed);
}

TEST(TkavioMessageBody, ReadsBodiesFromEveryWriter) {
    struct Case {
        std::string raw;
        std::string plain;
        std::string extended;
        bool isExtended;
    };
    // A part whose end mark is missing reads as empty, as with "<plain>p</plain><extended>e" and
    // "<plain>no end…"; upper-case marks are plain text, so such a body is not extended.
    const Case cases[] = {
        {"plain text only", "plain text only", "", false},
        {"", "", "", false},
        {"<PLAIN>a</PLAIN><EXTENDED>b</EXTENDED>", "<PLAIN>a</PLAIN><EXTENDED>b</EXTENDED>", "", false},
        {"<plain></plain><extended></extended>", "", "", true},
        {"<extended>only html</extended>", "", "only html", true},
        {"<plain>p</plain><extended>e", "p", "", true},
        {"<plain>no end<extended>e</extended>", "", "e", true},
        // Older writers left typed end marks as they were: each end mark counts after its start.
        {"<plain>x </extended> y</plain><extended>E</extended>", "x </extended> y", "E", true},
        {"</plain></extended><plain>p</plain><extended>e</extended>", "p", "e", true},
        {"<plain>cut </plain> here</plain><extended>e</extended>", "cut ", "e", true},
    };
    for (const Case& c : cases) {
        TkavioMessageBody body = parsed(c.raw);
        EXPECT_EQ(body.Plain, c.plain) << c.raw;
        EXPECT_EQ(body.Extended, c.extended) << c.raw;
        EXPECT_EQ(body.IsExtended, c.isExtended) << c.raw;
    }
}

TEST(TkavioMessageBody, ParseStartsAfreshEachTime) {
    TkavioMessageBody body = parsed("<plain>p</plain><extended>e</extended>");
    // A new SetRaw clears the earlier extended part.
    body.SetRaw("now plain");
    EXPECT_FALSE(body.IsExtended);
    EXPECT_EQ(body.Plain, "now plain");
    EXPECT_EQ(body.Extended, "");
}

TEST(TkavioMessageBody, ForwardedLayersGoIntoTheHtmlPartOrAfterThePlainText) {
    const std::string creator = "00112233445566778899";
    struct Case {
        std::string body;
        std::string layer;
        std::string name;
        std::string expected;
    };
    // The plain forwarding header, after a blank line.
    const std::string forwardedPlain = "\r\n\r\nForwarded Message originally created by:\r\n" + creator;
    const std::string forwardedHtml =
        "<p><b><font face=\"Arial\">Forwarded Message originally created by:<br>" + creator;
    // A plain body takes what is between the layer's BODY tags, or the whole layer with no BODY
    // tag, or the rest after an unclosed one. The name gets spaces inside its marks in plain text
    // and HTML escapes in an HTML body.
    const Case cases[] = {
        {"mine", "<html><BODY bgcolor=x>theirs</BODY></html>", "Bob",
         "mine" + forwardedPlain + " (Bob)\r\n---\r\ntheirs"},
        {"mine", "no body tag", "Bob", "mine" + forwardedPlain + " (Bob)\r\n---\r\nno body tag"},
        {"mine", "<BODY>open ended", "Bob", "mine" + forwardedPlain + " (Bob)\r\n---\r\nopen ended"},
        // A name cannot bring marks into a plain body.
        {"mine", "t", "<extended>evil</extended>",
         "mine" + forwardedPlain + " (< extended >evil< /extended >)\r\n---\r\nt"},
        {"<extended><html><BODY>mine</BODY></html></extended>", "<BODY>theirs</BODY>", "Bob",
         "<extended><html><BODY>mine" + forwardedHtml +
             " (Bob)</font></b></p>theirs</BODY></html></extended>"},
        // The creator's name is text inside the HTML, never markup.
        {"<BODY>mine</BODY>", "t", "<img src=x onerror=alert(1)> & \"co\" 'x'",
         "<BODY>mine" + forwardedHtml +
             " (&lt;img src=x onerror=alert(1)&gt; &amp; &quot;co&quot; &#39;x&#39;)</font></b></p>t</BODY>"},
    };
    for (const Case& c : cases) {
        std::string body = c.body;
        TkavioMessageBody::AppendForwardedLayer(body, c.layer, creator, c.name);
        EXPECT_EQ(body, c.expected) << c.body << " + " << c.layer;
    }

    // Layers stack in the order the engine gives them.
    std::string body = "<BODY>0</BODY>";
    TkavioMessageBody::AppendForwardedLayer(body, "<BODY>1</BODY>", creator, "one");
    TkavioMessageBody::AppendForwardedLayer(body, "<BODY>2</BODY>", creator, "two");
    EXPECT_LT(body.find("(one)"), body.find(">1<"));
    EXPECT_LT(body.find(">1<"), body.find("(two)"));
    EXPECT_LT(body.find("(two)"), body.find("2</BODY>"));
    EXPECT_EQ(body.find("</BODY>"), body.size() - 7);

    TkavioMessageBody plain = parsed("mine");
    std::string withName = "mine";
    TkavioMessageBody::AppendForwardedLayer(withName, "t", creator, "<extended>x</extended>");
    // Disarmed marks in the name keep the plain result from parsing as extended.
    EXPECT_FALSE(parsed(withName).IsExtended);
}

TEST(TkavioMessageBody, ShortTextIsOneLineOfAtMost75Characters) {
    struct Case {
        std::string raw;
        std::string shortText;
    };
    // CR and LF are dropped and outer blanks trimmed, so "  first\r\nsecond \r\n" gives
    // "firstsecond". Blank text gives "[No Text Included]". The limit counts characters, not
    // bytes: 74 'x' and one two-byte ü make 75, and the second ü is cut.
    const std::string seventyFive(75, 'x');
    const std::string umlaut = "\xC3\xBC"; // one character, two bytes
    const Case cases[] = {
        {"<plain>  first\r\nsecond \r\n</plain><extended><p>ignored</p></extended>", "firstsecond"},
        {"plain only\nwith a lone LF", "plain onlywith a lone LF"},
        {"<plain> \r\n </plain><extended><p>pic</p></extended>", "[No Text Included]"},
        {"", "[No Text Included]"},
        {seventyFive + "yz", seventyFive},
        {std::string(74, 'x') + umlaut + umlaut, std::string(74, 'x') + umlaut},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.raw).ShortText(), c.shortText) << c.raw;
}

} // namespace
