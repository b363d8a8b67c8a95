#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace orvo {

// One console per user session. The first console listens on a local socket named for the
// user (a named pipe on Windows); a later console finds it there, asks it to show and raise its
// window, and ends.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // The socket of the current user: in the user's runtime directory where there is one.
    static QString defaultName();

    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);

    // True when no other console answers: this one now listens for later ones. False when
    // another console answered and was asked to show its window.
    bool claim();

  signals:
    // A later console asked this one to show its window.
    void showRequested();

  private:
    bool askRunningInstanceToShow();
    void readRequest(class QLocalSocket* connection);

    QString name_;
    QLocalServer server_;
};

}  // namespace orvo
