// Queries and accounts: detail query, summary, debts, stock, sales, stocktaking.
