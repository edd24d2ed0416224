#pragma once

class AppContext;

// The application context for the code of the window that is not handed it through a constructor
// yet (the home page, the account and feedback pages, the picture loader). `main` links the
// context it owns before it makes the window and unlinks it once the window is gone; a test of such
// a page links its own. Pages that take the context as a constructor argument never look here.
namespace AppContextLink {

void link(AppContext *context);
// The linked context; a missing link is a programming error and ends the process with a message.
AppContext &get();

} // namespace AppContextLink
