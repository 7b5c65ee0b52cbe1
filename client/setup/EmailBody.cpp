/*
 * Builds the picture e-mail's HTML by joining fixed markup with the struct's fields in one pass.
 * Only Message is escaped; file names, version, web address and user id go into the markup as
 * given.
 */
#include "EmailBody.h"

#include "kavioMessageBody.h"

// After escaping, each CR, LF or CR-LF pair becomes one <br>. For example, "a\r\nb\nc\rd" becomes
// "a<br>b<br>c<br>d", and two CRs in a row give two breaks.
std::string TEmailBody::EscapeMessage(const std::string& Text) {
    // The ampersand goes first, so the entities written after it stay as they are.
    const std::string escaped = TkavioMessageBody::EscapeHtml(Text);
    std::string out;
    out.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '\r' || c == '\n') {
            out += "<br>";
            // Skipping the LF of a CR-LF pair keeps one line break from turning into two.
            if (c == '\r' && i + 1 < escaped.size() && escaped[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string TEmailBody::Html() const {
    // The text is UTF-8: the body says so.
    std::string html = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"
                       "<HTML><HEAD>"
                       "<META http-equiv=Content-Type content=\"text/html; charset=UTF-8\">"
                       "<META content=\"KAVIO\" name=GENERATOR></HEAD>"
                       "<BODY bgcolor=\"#FFFFFF\">"
                       "<table border=\"0\" cellspacing=5><tr><td>"
                       "<img src=\"";
    // The sizes are written as decimal numbers; left at 0 they give width="0" height="0".
    html += LogoFile + "\" border=\"0\" width=\"" + std::to_string(LogoWidth) + "\" height=\"" +
            std::to_string(LogoHeight) + "\"></td>";
    html += "<td><font face=\"Verdana, Tahoma, Arial\"><b>KAVIO Picture E-Mail Message</b><br>"
            "</tr></table><hr align=\"center\" width=\"100%\" size=\"4\" color=\"#3366FF\">"
            "<p><font size=\"2\" face=\"Tahoma, Verdana, Arial\">";
    html += EscapeMessage(Message);
    html += "</font></p><p align=\"center\"><img src=\"" + PictureFile + "\"></p>";
    // One centred paragraph is added per attachment, in vector order, and none when the list is
    // empty.
    for (const std::string& file : AttachmentFiles)
        html += "<p align=\"center\"><img src=\"" + file + "\"></p>";
    html += "\n<hr align=\"center\" width=\"70%\" size=\"4\" color=\"#3366FF\">"
            "<div align=\"center\">"
            "<font size=\"2\" face=\"Tahoma, Verdana, Arial\"><b>"
            "<div align=\"center\">Sent with ";
    html += ProductWord + " Version " + Version + "<br>Video Chat Software</div>";
    html += "<br><a href=\"" + WebAddress + "\">" + WebAddress + "</a></p>";
    html += "<hr align=\"center\" width=\"70%\" size=\"4\" color=\"#3366FF\">"
            "<div align=\"center\">Sent from USER ID: " +
            UserID + "</div></font></BODY></html>";
    return html;
}
