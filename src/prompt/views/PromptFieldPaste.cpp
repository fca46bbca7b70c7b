#include "prompt/views/PromptFieldPaste.h"

#include "prompt/PromptViewModel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

PromptFieldPaste::PromptFieldPaste(QLineEdit* field, PromptViewModel* vm)
    : QObject(field)
    , m_field(field)
    , m_vm(vm)
{
    field->installEventFilter(this);
}

bool PromptFieldPaste::eventFilter(QObject* watched, QEvent* event)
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
            paste();
        return true;
    case QEvent::ContextMenu:
        showContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        return false;
    }
}

void PromptFieldPaste::paste()
{
    if (m_field->isReadOnly() || !m_field->isEnabled())
        return;
    m_vm->pasteClipboardText([field = QPointer<QLineEdit>(m_field)](const QString& text) {
        if (field && field->isEnabled())
            field->insert(text);
    });
}

void PromptFieldPaste::showContextMenu(const QPoint& at)
{
    // The field's standard entries; Paste is offered whatever the clipboard holds, as finding out would
    // ask its owner.
    QMenu menu(m_field);
    const bool editable = !m_field->isReadOnly() && m_field->isEnabled();
    const bool selected = m_field->hasSelectedText();
    menu.addAction(tr("&Undo"), QKeySequence::Undo, m_field, &QLineEdit::undo)
        ->setEnabled(editable && m_field->isUndoAvailable());
    menu.addAction(tr("&Redo"), QKeySequence::Redo, m_field, &QLineEdit::redo)
        ->setEnabled(editable && m_field->isRedoAvailable());
    menu.addSeparator();
    menu.addAction(tr("Cu&t"), QKeySequence::Cut, m_field, &QLineEdit::cut)->setEnabled(editable && selected);
    menu.addAction(tr("&Copy"), QKeySequence::Copy, m_field, &QLineEdit::copy)->setEnabled(selected);
    menu.addAction(tr("&Paste"), QKeySequence::Paste, this, &PromptFieldPaste::paste)->setEnabled(editable);
    menu.addAction(tr("Delete"), m_field, &QLineEdit::del)->setEnabled(editable && selected);
    menu.addSeparator();
    menu.addAction(tr("Select All"), QKeySequence::SelectAll, m_field, &QLineEdit::selectAll)
        ->setEnabled(!m_field->text().isEmpty());
    menu.exec(at);
}
