// Stands in for the host program until it exists.
int main() { return 2; }
