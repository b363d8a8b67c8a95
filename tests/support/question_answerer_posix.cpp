#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "support/question_answerer.h"

namespace orvo::test {

QTimer* answerNextQuestion(QMessageBox::StandardButton answer, std::function<void()> whileOpen,
                           ShownQuestion* shown) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        poll->stop();
        poll->deleteLater();
        if (shown != nullptr) *shown = {box->text(), box->windowTitle(), 0};
        if (whileOpen) whileOpen();
        box->button(answer)->click();
    });
    poll->start();
    return poll;
}

}  // namespace orvo::test
