#include "widget/screen_stack.h"

#include "widget/popup_route.h"

namespace orvo {

ScreenStack::ScreenStack(QWidget* parent) : QWidget(parent) {}

void ScreenStack::setRoute(const QString& name, ScreenFactory factory) {
    factories_[name] = std::move(factory);
}

bool ScreenStack::hasRoute(const QString& name) const {
    return factories_.count(name) != 0;
}

bool ScreenStack::pushNamed(const QString& name, const QVariantMap& arguments) {
    const auto found = factories_.find(name);
    if (found == factories_.end()) return false;
    push(found->second(arguments));
    return true;
}

bool ScreenStack::replaceAllNamed(const QString& name, const QVariantMap& arguments) {
    const auto found = factories_.find(name);
    if (found == factories_.end()) return false;
    const QList<QPointer<QWidget>> old = std::exchange(routes_, {});
    for (const QPointer<QWidget>& route : old) {
        if (route) discard(route);
    }
    push(found->second(arguments));
    return true;
}

void ScreenStack::push(QWidget* route) {
    route->setParent(this);
    route->setGeometry(rect());
    routes_.append(route);
    if (auto* popup = qobject_cast<PopupRoute*>(route)) {
        connect(popup, &PopupRoute::dismissRequested, this, [this, popup] { remove(popup); });
        popup->show();
        popup->raise();
        popup->open();
    } else {
        route->show();
        route->raise();
    }
    updateVisibility();
    emit topChanged();
}

void ScreenStack::pop() {
    if (routes_.size() <= 1) return;
    remove(routes_.last());
}

void ScreenStack::remove(QWidget* route) {
    if (route == nullptr || !routes_.contains(route)) return;
    if (routes_.size() == 1 && qobject_cast<PopupRoute*>(route) == nullptr) return;
    routes_.removeAll(route);
    discard(route);
    updateVisibility();
    emit topChanged();
}

QWidget* ScreenStack::top() const {
    return routes_.isEmpty() ? nullptr : routes_.last().data();
}

void ScreenStack::resizeEvent(QResizeEvent*) {
    for (const QPointer<QWidget>& route : routes_) {
        if (route) route->setGeometry(rect());
    }
}

void ScreenStack::discard(QWidget* route) {
    if (auto* popup = qobject_cast<PopupRoute*>(route)) {
        // Plays its entry animation backwards, then goes.
        popup->dismiss();
        return;
    }
    route->hide();
    // Deferred: the route may be removed from inside one of its own handlers.
    route->deleteLater();
}

void ScreenStack::updateVisibility() {
    // Everything from the topmost screen up is visible; screens below it are hidden.
    bool covered = false;
    for (auto it = routes_.crbegin(); it != routes_.crend(); ++it) {
        QWidget* route = *it;
        if (route == nullptr) continue;
        route->setVisible(!covered);
        if (qobject_cast<PopupRoute*>(route) == nullptr) covered = true;
    }
}

}  // namespace orvo
