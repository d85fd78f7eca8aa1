// The program's own file holds only this: the start (app/RunTaliron.h), the
// frame and the kit are in libTalironFrame.so, the views and the data
// module in the view module loaded after the window shows (ViewsModule.cpp).
int RunTaliron(int &argc, char **argv);

int main(int argc, char **argv) {
    return RunTaliron(argc, argv);
}
