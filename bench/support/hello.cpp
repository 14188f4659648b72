// The smallest C++ program that writes a line: start-up's baseline, built like the program.
#include <iostream>

int main()
{
    std::cout << "Hello, world\n";
    return 0;
}
