#include "HotkeyBinding.h"

#include "KeyCodes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

const QString keyCodeMember = QStringLiteral("carbonKeyCode");
const QString modifiersMember = QStringLiteral("carbonModifiers");

std::optional<int> integerMember(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < 0 || number > 0x7fffffff)
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

HotkeyBinding HotkeyBinding::fromModifierFlags(int carbonKeyCode, quint64 modifierFlags)
{
    return HotkeyBinding{carbonKeyCode, KeyCodes::carbonModifiers(modifierFlags)};
}

std::optional<HotkeyBinding> HotkeyBinding::fromKeySequence(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return std::nullopt;
    const QKeyCombination combination = sequence[0];
    const std::optional<int> keyCode = KeyCodes::carbonKeyCode(combination.key());
    if (!keyCode)
        return std::nullopt;
    return HotkeyBinding{*keyCode, KeyCodes::carbonModifiers(combination.keyboardModifiers())};
}

std::optional<HotkeyBinding> HotkeyBinding::fromJson(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<int> keyCode = integerMember(object, keyCodeMember);
    const std::optional<int> modifiers = integerMember(object, modifiersMember);
    if (!keyCode || !modifiers)
        return std::nullopt;
    return HotkeyBinding{*keyCode, *modifiers};
}

QString HotkeyBinding::toJson() const
{
    const QJsonObject object{{keyCodeMember, carbonKeyCode}, {modifiersMember, carbonModifiers}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QKeySequence HotkeyBinding::keySequence() const
{
    const std::optional<Qt::Key> key = KeyCodes::qtKey(carbonKeyCode);
    if (!key)
        return {};
    return QKeySequence(QKeyCombination(KeyCodes::qtModifiers(carbonModifiers), *key));
}

QString HotkeyBinding::description() const
{
    return keySequence().toString(QKeySequence::NativeText);
}
