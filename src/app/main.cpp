#include "app/MyApp.h"

int main(int argc, char** argv) {
    if (CMyApp::AnswerInfoOptions(argc, argv))
        return 0;
    CMyApp app(argc, argv);
    if (!app.InitInstance())
        return app.ExitCode();
    return app.exec();
}
