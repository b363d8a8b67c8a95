#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <map>

namespace orvo {

// The frame's screen stack with its named routes. Screens cover the whole area and hide the
// ones below; popups lie over the screen below, which stays visible and keeps updating.
class ScreenStack : public QWidget {
    Q_OBJECT

  public:
    // Builds a new screen for a route, from the route's arguments.
    using ScreenFactory = std::function<QWidget*(const QVariantMap& arguments)>;

    explicit ScreenStack(QWidget* parent = nullptr);

    void setRoute(const QString& name, ScreenFactory factory);
    bool hasRoute(const QString& name) const;

    // Opens a route on top of the current screen; false (and nothing happens) for a name
    // that is not in the table.
    bool pushNamed(const QString& name, const QVariantMap& arguments = {});
    // Replaces the whole stack by one route.
    bool replaceAllNamed(const QString& name, const QVariantMap& arguments = {});
    // Puts a ready-made route (a screen or a popup) on top; the stack takes it over.
    void push(QWidget* route);
    // Removes the topmost route; the last screen stays.
    void pop();
    // Removes one route wherever it is in the stack.
    void remove(QWidget* route);

    QWidget* top() const;
    int depth() const { return static_cast<int>(routes_.size()); }

  signals:
    void topChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void discard(QWidget* route);
    void updateVisibility();

    std::map<QString, ScreenFactory> factories_;
    QList<QPointer<QWidget>> routes_;
};

}  // namespace orvo
