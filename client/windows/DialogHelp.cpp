/*
 * Makes the Help button of the small dialogs; a click opens one topic in the application's help
 * file.
 */
#include "DialogHelp.h"

#include <QPushButton>

#include <string>

#include "FormControls.h"
#include "HelpService.h"
#include "VclApplication.h"

namespace DialogHelp {

QPushButton* HelpButton(QWidget* Parent, const char* Topic) {
    QPushButton* button = FormControls::Button(Parent, "btnHelp", "Help", "Open Help for this window");
    const std::string topic = Topic;
    // Topic is copied into a captured std::string, so the caller's pointer need not outlive the
    // button. The help file name is read on each click.
    QObject::connect(button, &QPushButton::clicked, button, [topic] {
        vcl::help().showTopic(vcl::Application::instance().helpFile().toStdString(), topic);
    });
    return button;
}

} // namespace DialogHelp
