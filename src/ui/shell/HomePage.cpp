#include "shell/HomePage.h"

#include <QLabel>
#include <QVBoxLayout>

HomePage::HomePage(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("全部日记"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

void HomePage::getItemFunctions(int) {}
