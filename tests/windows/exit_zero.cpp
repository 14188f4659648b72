// A child program that succeeds: the desktop profile's CGAGRAPH, run through the seam.
int main() { return 0; }
