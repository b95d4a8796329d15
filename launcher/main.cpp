#include <cstdio>

int main() {
    std::fprintf(stderr, "w16: not yet wired\n");
    return 2;
}
