#include "client/app/OrvanApp.h"

int main(int argc, char** argv)
{
    OrvanApp::prepareProcess();
    OrvanApp app(argc, argv);
    return app.run();
}
