#pragma once

#include <QString>

// The progress state of a request-driven view. View models hold it as std::optional<ViewState>,
// where nothing means idle.
class ViewState
{
public:
    enum class Kind
    {
        errorWithMessage,
        loading,
        empty,
        error,
        success,
        typing,
        canceled,
    };

    static ViewState errorWithMessage(QString message) { return ViewState(Kind::errorWithMessage, std::move(message)); }
    static ViewState loading() { return ViewState(Kind::loading); }
    static ViewState empty() { return ViewState(Kind::empty); }
    static ViewState error() { return ViewState(Kind::error); }
    static ViewState success() { return ViewState(Kind::success); }
    static ViewState typing() { return ViewState(Kind::typing); }
    static ViewState canceled() { return ViewState(Kind::canceled); }

    Kind kind() const { return m_kind; }
    // The text carried by errorWithMessage; empty for every other case.
    const QString& message() const { return m_message; }

    // Same case and, for errorWithMessage, equal messages (the other cases carry no text).
    friend bool operator==(const ViewState& a, const ViewState& b)
    {
        return a.m_kind == b.m_kind && a.m_message == b.m_message;
    }

private:
    explicit ViewState(Kind kind, QString message = {})
        : m_kind(kind)
        , m_message(std::move(message))
    { }

    Kind m_kind;
    QString m_message;
};
