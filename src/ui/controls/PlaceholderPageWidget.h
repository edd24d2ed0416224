#pragma once

#include <QWidget>

// A page that shows only its title, for pages not built yet.
class PlaceholderPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PlaceholderPageWidget(const QString &title, QWidget *parent = nullptr);
};
