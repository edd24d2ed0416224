#include "store/NoteRepositoryImpl.h"

QStringList NoteRowTraits::columns()
{
    return {"id",       "title", "content", "categoryId", "weather",   "weatherLevel",
            "location", "isRemove", "time", "mood",       "moodLevel", "contentType"};
}

QStringList NoteRowTraits::readColumns()
{
    return {"id", "title", "content", "categoryId", "weather", "weatherLevel", "location", "isRemove", "time", "mood",
            "moodLevel"};
}

Note NoteRowTraits::fromRow(const Statement &st)
{
    return Note::from(st.intAt(0), st.textAt(1), st.textAt(2), st.intAt(3), int(st.intAt(4)), int(st.intAt(5)),
                      st.textAt(6), int(st.intAt(7)), st.intAt(8), st.textAt(9), st.textAt(10));
}
