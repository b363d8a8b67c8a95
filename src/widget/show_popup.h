#pragma once

class QWidget;

namespace orvo {

class PopupLayout;
class ScreenStack;

// Opens the message detail popup: a title bar "전문 내용" with a close button above the body,
// in a PopupLayout over a half-black barrier. Returns at once with the popup.
PopupLayout* showPopup(ScreenStack& stack, QWidget* body);

}  // namespace orvo
