// The program's entry. Start-up and the application main grow with the subsystems they bring up.
int main(int, char**)
{
    return 0;
}
