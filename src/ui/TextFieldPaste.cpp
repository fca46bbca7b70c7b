#include "ui/TextFieldPaste.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

TextFieldPaste::TextFieldPaste(QLineEdit* field, Read read)
    : QObject(field)
    , m_field(field)
    , m_read(std::move(read))
{
    field->installEventFilter(this);
}

bool TextFieldPaste::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            return false;
        // Taken as a key of the field's own, not as a shortcut of the window.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            paste(PasteSource::clipboard);
        return true;
    case QEvent::MouseButtonRelease:
        // The press has put the cursor at the click, as the field's own middle click does.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton)
            return false;
        if (takesPaste()) {
            m_field->deselect();
            paste(PasteSource::highlight);
        }
        return true;
    case QEvent::ContextMenu:
        showContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        return false;
    }
}

bool TextFieldPaste::takesPaste() const
{
    return !m_field->isReadOnly() && m_field->isEnabled();
}

void TextFieldPaste::paste(PasteSource source)
{
    if (!takesPaste())
        return;
    m_read(m_field, source, [field = QPointer<QLineEdit>(m_field)](const QString& text) {
        if (field && field->isEnabled() && !field->isReadOnly())
            field->insert(text);
    });
}

void TextFieldPaste::showContextMenu(const QPoint& at)
{
    // The field's standard entries; Paste is offered whatever the clipboard holds, as finding out would ask
    // its owner. A masked field gives none of its text away.
    auto* menu = new QMenu(m_field);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool editable = takesPaste();
    const bool selected = m_field->hasSelectedText();
    const bool shown = m_field->echoMode() == QLineEdit::Normal;
    menu->addAction(tr("&Undo"), QKeySequence::Undo, m_field, &QLineEdit::undo)
        ->setEnabled(editable && m_field->isUndoAvailable());
    menu->addAction(tr("&Redo"), QKeySequence::Redo, m_field, &QLineEdit::redo)
        ->setEnabled(editable && m_field->isRedoAvailable());
    menu->addSeparator();
    menu->addAction(tr("Cu&t"), QKeySequence::Cut, m_field, &QLineEdit::cut)->setEnabled(editable && selected && shown);
    menu->addAction(tr("&Copy"), QKeySequence::Copy, m_field, &QLineEdit::copy)->setEnabled(selected && shown);
    menu->addAction(tr("&Paste"), QKeySequence::Paste, this, [this] { paste(PasteSource::clipboard); })
        ->setEnabled(editable);
    menu->addAction(tr("Delete"), m_field, &QLineEdit::del)->setEnabled(editable && selected);
    menu->addSeparator();
    menu->addAction(tr("Select All"), QKeySequence::SelectAll, m_field, &QLineEdit::selectAll)
        ->setEnabled(!m_field->text().isEmpty());
    // Not exec(): the GUI thread runs no event loop of its own.
    menu->popup(at);
}
