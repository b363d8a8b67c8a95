#include "widget/ask_after_press.h"

#include <QObject>
#include <QPointer>

#include "platform/message_box.h"

namespace orvo {

void askAfterPress(QObject* context, std::function<int(const QString& question)> ask,
                   const QString& question, std::function<void()> yes) {
    QMetaObject::invokeMethod(
        context,
        [guard = QPointer<QObject>(context), ask = std::move(ask), question, yes = std::move(yes)] {
            const int answer = ask(question);
            // The relay went on while the question was open; the screen may have gone with it.
            if (answer == kAnswerYes && guard) yes();
        },
        Qt::QueuedConnection);
}

}  // namespace orvo
