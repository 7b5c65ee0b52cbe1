#pragma once
// The HTML of a picture e-mail: our logo and title, the typed message, the picture and the
// attached images (each named by its file name in the mail's picture folder), and the footer
// with the product, its web address and the sender's user id.
#include <string>
#include <vector>

struct TEmailBody {
    std::string Message; // as typed; escaped here
    std::string LogoFile;
    int LogoWidth = 0;
    int LogoHeight = 0;
    std::string PictureFile;
    std::vector<std::string> AttachmentFiles;
    std::string ProductWord;
    std::string Version;
    std::string WebAddress;
    std::string UserID;

    // The message with &, <, >, " written as entities and every line break as <br>.
    static std::string EscapeMessage(const std::string& Text);
    std::string Html() const;
};
