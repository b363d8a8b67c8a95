#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace orvo {

// One console per user session. The first console listens on a local socket named for the
// user's session (a named pipe on Windows); a later console finds it there, asks it to show and
// raise its window, and ends. On Windows a named mutex of the session decides which console is
// the first, also for two started at the same moment.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // The socket of the current user's session.
    static QString defaultName();

    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the session's first console: it now listens for later ones. False when
    // another console runs; it has been asked to show its window.
    bool claim();

  signals:
    // A later console asked this one to show its window.
    void showRequested();

  private:
    bool askRunningInstanceToShow();
    void readRequest(class QLocalSocket* connection);

    QString name_;
    QLocalServer server_;
    // Windows: the session's named mutex, held for the life of the first console.
    Qt::HANDLE sessionMutex_ = nullptr;
};

}  // namespace orvo
