// Master data: parties, products, staff and options, reference lists.
