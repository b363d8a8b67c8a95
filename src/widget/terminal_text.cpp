#include "widget/terminal_text.h"

#include <string>

#include "log/escaped_text.h"

namespace orvo {

QString terminalText(std::string_view text) {
    std::string escaped;
    appendEscapedText(escaped, text);
    return QString::fromUtf8(escaped.data(), static_cast<qsizetype>(escaped.size()));
}

}  // namespace orvo
