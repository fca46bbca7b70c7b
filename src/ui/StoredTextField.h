#pragma once

#include <QString>
#include <functional>

class QLineEdit;

// A field bound to a stored text the keyring may keep waiting: the text is read off the GUI thread and the
// field takes no typing until it is shown (then loaded runs); from then on every edit is written at once.
namespace StoredTextField {

void bind(QLineEdit* field,
          std::function<QString()> read,
          std::function<void(QString)> write,
          std::function<void()> loaded);

} // namespace StoredTextField
