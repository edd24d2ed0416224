#pragma once

#include "math/MathMarkdown.h"
#include "math/MathRequest.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUrl>

class MathRenderer;
class QTextDocument;
class QTextEdit;

// The formulas of a Markdown view. Before the Markdown is set, `place` swaps each formula for a
// picture reference; after it, `apply` puts the typeset pictures in, sitting on the text's baseline,
// or the formula's source in the error colour with the parser's message as its tool tip. Pictures
// not typeset yet are asked of the shared renderer and put in when they arrive.
class PreviewMath final : public QObject
{
    Q_OBJECT
public:
    // Formulas are typeset by `renderer`, which outlives the preview.
    PreviewMath(QTextEdit *view, MathRenderer &renderer);

    QString place(const QString &markdown);
    // `place` in two halves: the text work, safe on any thread, and taking its formulas on.
    static MathMarkdown::Placed placed(const QString &markdown);
    void adopt(QList<MathMarkdown::Formula> formulas);
    // Puts the formulas into `document` (the view's own when null): a document still being
    // prepared apart from the view gets them before it is shown.
    void apply(QTextDocument *document = nullptr);

    static bool isMathUrl(const QUrl &url);
    // The picture the view shows for `url` (an empty one while it is being typeset).
    QImage resource(const QUrl &url) const;

    // Formulas of the current text still being typeset.
    int pending() const { return int(m_waiting.size()); }
    const QList<MathMarkdown::Formula> &formulas() const { return m_formulas; }

Q_SIGNALS:
    // Every formula of the current text is in.
    void settled();

private:
    MathRenderer &m_renderer;
    void rendered(const MathRequest &request);

    QTextEdit *m_view;
    QList<MathMarkdown::Formula> m_formulas;
    QHash<int, QImage> m_placed; // by formula index, padded for the baseline
    QSet<MathRequest> m_waiting;
    bool m_applyQueued = false;
};
