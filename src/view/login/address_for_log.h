#pragma once

#include <QString>

namespace orvo {

// The account service's address as the diagnostic log may show it: any user name and password
// written into it ("https://name:secret@host") left out.
QString addressForLog(const QString& url);

// A text (an error of the network layer) with the user information of every URL in it left
// out.
QString withoutUserInfo(const QString& text);

}  // namespace orvo
