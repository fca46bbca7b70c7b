#include "ui/StoredTextField.h"

#include "platform/BackgroundRead.h"

#include <QLineEdit>

void StoredTextField::bind(QLineEdit* field,
                           std::function<QString()> read,
                           std::function<void(QString)> write,
                           std::function<void()> loaded)
{
    QObject::connect(
        field, &QLineEdit::textEdited, field, [write = std::move(write)](const QString& text) { write(text); });
    field->setEnabled(false);
    BackgroundRead::run<QString>(field, std::move(read), [field, loaded = std::move(loaded)](QString stored) {
        field->setText(stored);
        field->setEnabled(true);
        loaded();
    });
}
