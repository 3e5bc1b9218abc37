#include "app/MyApp.h"

int main(int argc, char** argv) {
    CMyApp app(argc, argv);
    if (!app.InitInstance())
        return app.ExitCode();
    return app.exec();
}
