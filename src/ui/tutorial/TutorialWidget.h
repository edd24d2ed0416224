#pragma once

#include <QWidget>

class AppImage;
class MathRenderer;
class MarkdownPreviewWidget;
class QLabel;
class QLineEdit;
class QListWidget;

// The tutorial centre: a search box over the tutorials' text, the list of tutorials that match,
// and the chosen one rendered by the notes' preview.
class TutorialWidget final : public QWidget
{
    Q_OBJECT
public:
    TutorialWidget(AppImage &images, MathRenderer &math, QWidget *parent = nullptr);

    // Shows the tutorial at `index` of TutorialCatalog::all().
    void showTutorial(int index);
    int currentTutorial() const { return m_current; }
    // Keeps in the list only the tutorials holding every word of `query`; shows the first of
    // them with the first place of the query marked.
    void setQuery(const QString &query);
    // The catalogue indexes the list shows, in order.
    QList<int> listedTutorials() const;

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    MarkdownPreviewWidget *preview() const { return m_preview; }
    QLabel *emptyLabel() const { return m_empty; }

protected:
    // The search box takes the keyboard when the page appears (after F1, typing searches).
    void showEvent(QShowEvent *event) override;

private:
    void markQuery();

    QLineEdit *m_search;
    QListWidget *m_list;
    QLabel *m_empty;
    MarkdownPreviewWidget *m_preview;
    int m_current = -1;
    QString m_query;
};
