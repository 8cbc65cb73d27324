// Frimble Colouring Pictures: one window that shows the colouring pictures of the Data folder beside
// the program, one at a time, and prints the one on show.
#include "app/UMain.h"
#include "platform/Application.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TForm1 Form1;
    return application.Run(Form1);
}
